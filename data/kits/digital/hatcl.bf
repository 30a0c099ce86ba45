[General]
Version=Boomforge v1.0
Comment=Closed hat: crisp 8 and 11 kHz bands over metal
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=1
FilterEnv=0,60 442000,60 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=0
Level=95
Slope=80
Envelope=0,100 500,35 2200,0 
[Overtones]
On=1
Level=65
F1=740
Wave1=4
Track1=0
F2=1080
Wave2=4
Track2=0
Filter=0
Method=2
Param=100
Envelope1=0,100 300,25 1500,0 
Envelope2=0,100 1800,100 2000,0 
[NoiseBand]
On=1
Level=100
F=8000
dF=80
Envelope=0,100 300,30 1800,0 
[NoiseBand2]
On=1
Level=90
F=11000
dF=60
Envelope=0,100 300,30 1600,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
