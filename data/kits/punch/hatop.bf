[General]
Version=Boomforge v1.0
Comment=Open hat: the closed hat left to ring
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=1
FilterEnv=0,45 442000,45 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=1
Level=60
Slope=100
Envelope=0,100 2000,40 8000,15 15000,0 
[Overtones]
On=0
Level=128
F1=200
Wave1=0
Track1=0
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=50
Envelope1=0,100 2500,20 6250,0 
Envelope2=0,100 2000,20 5000,0 
[NoiseBand]
On=1
Level=100
F=8500
dF=60
Envelope=0,100 2500,50 9000,15 16000,0 
[NoiseBand2]
On=1
Level=100
F=12000
dF=50
Envelope=0,100 2000,40 8000,12 14000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
