[General]
Version=Boomforge v1.0
Comment=Distorted kick: the punchy kick driven 14 dB
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=101
F1=380
F2=52
Droop=70
Phase=0
Envelope=0,100 700,95 3500,55 9000,20 15000,0 
[Noise]
On=1
Level=30
Slope=100
Envelope=0,100 150,0 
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
Level=50
F=4000
dF=90
Envelope=0,100 350,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=1
Clipping=14
Bits=0
Rate=0
