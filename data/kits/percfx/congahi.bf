[General]
Version=Boomforge v1.0
Comment=High conga: a drooping 420 Hz tone, tracking slap
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=150
F1=420
F2=340
Droop=40
Phase=0
Envelope=0,100 800,60 4000,20 9000,0 
[Noise]
On=1
Level=40
Slope=50
Envelope=0,100 200,0 
[Overtones]
On=1
Level=90
F1=880
Wave1=0
Track1=1
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=0
Envelope1=0,100 500,30 2000,0 
Envelope2=0,100 500,30 2000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
